// The fixed names of both server builds: one-line forwarders to the generic front end.
#include "server/build_names.h"

#include "server/command_line.h"
#include "server/lexer.h"
#include "server/registry.h"

namespace qov::server::int_build {

using B = IntServer;
void flags(int& argc, char**& argv) {
  CommandLine<B>::parse_option(argc, argv);
}
FILE* more_pipe() {
  return CommandLine<B>::more_pipe();
}
void close_pipe() {
  CommandLine<B>::close_pipe();
}
unsigned add_variable(char* name, unsigned block) {
  return Registry<B>::add_variable(name, block);
}
int assoc_map(char* name, unsigned block, Boolean define) {
  return Registry<B>::assoc_map(name, block, define);
}
void add_bvariable(const char* name) {
  Registry<B>::add_bvariable(name);
}
void add_lvariable(const char* name) {
  Registry<B>::add_lvariable(name);
}
char* record_comment(int c) {
  return Lexer<B>::record_comment(c);
}
int get_token(String_or_File& src, unsigned& index, unsigned& exponent, VGF& coef, Boolean define,
              unsigned block, unsigned long* primes) {
  return Lexer<B>::get_token(src, index, exponent, coef, define, block, primes);
}
HeaderShape read_header(String_or_File& src) {
  return HeaderReader<B>::read_header(src);
}

} // namespace qov::server::int_build

namespace qov::server::modp_build {

using B = ModpServer;
void flags(int& argc, char**& argv) {
  CommandLine<B>::parse_option(argc, argv);
}
FILE* more_pipe() {
  return CommandLine<B>::more_pipe();
}
void close_pipe() {
  CommandLine<B>::close_pipe();
}
unsigned add_variable(char* name, unsigned block) {
  return Registry<B>::add_variable(name, block);
}
int assoc_map(char* name, unsigned block, Boolean define) {
  return Registry<B>::assoc_map(name, block, define);
}
void add_bvariable(const char* name) {
  Registry<B>::add_bvariable(name);
}
void add_lvariable(const char* name) {
  Registry<B>::add_lvariable(name);
}
char* record_comment(int c) {
  return Lexer<B>::record_comment(c);
}
int get_token(String_or_File& src, unsigned& index, unsigned& exponent, unsigned& coef,
              Boolean define, unsigned block, unsigned long* primes) {
  return Lexer<B>::get_token(src, index, exponent, coef, define, block, primes);
}
HeaderShape read_header(String_or_File& src) {
  return HeaderReader<B>::read_header(src);
}

} // namespace qov::server::modp_build
