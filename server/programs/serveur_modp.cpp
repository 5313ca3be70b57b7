// The prime-field build's standalone server.
#include "server/serveur_main.h"

int main(int argc, char** argv) {
  Wz_Wz_main(argc, argv);
}
