// The integer build's standalone server.
#include "server/serveur_main.h"

int main(int argc, char** argv) {
  Wz_int_Wz_main(argc, argv);
}
