// The fixed names of each server build, one namespace per build so that the two copies can live
// in one module: int_build (DMP__BigDexp__VGF, VGF) and modp_build (DMP__DRLDRL__GFC, GFC).
// Each name forwards to the front end written once in this folder.
#pragma once

#include "domains/vgf.h"
#include "runtime/options.h"
#include "server/build_state.h"
#include "server/build_traits.h"
#include "server/header.h"

#include <cstdio>

namespace qov::server::int_build {

/// This build's flags, registry and lexer state.
inline constinit BuildState& state = state_of<IntServer>;

void flags(int& argc, char**& argv);
FILE* more_pipe();
void close_pipe();
unsigned add_variable(char* name, unsigned block);
int assoc_map(char* name, unsigned block, Boolean define);
void add_bvariable(const char* name);
void add_lvariable(const char* name);
char* record_comment(int c);
int get_token(String_or_File& src, unsigned& index, unsigned& exponent, VGF& coef, Boolean define,
              unsigned block, unsigned long* primes);
/// The header part of init_file_parse: everything up to the package set-up it feeds.
HeaderShape read_header(String_or_File& src);

} // namespace qov::server::int_build

namespace qov::server::modp_build {

inline constinit BuildState& state = state_of<ModpServer>;

void flags(int& argc, char**& argv);
FILE* more_pipe();
void close_pipe();
unsigned add_variable(char* name, unsigned block);
int assoc_map(char* name, unsigned block, Boolean define);
void add_bvariable(const char* name);
void add_lvariable(const char* name);
char* record_comment(int c);
int get_token(String_or_File& src, unsigned& index, unsigned& exponent, unsigned& coef,
              Boolean define, unsigned block, unsigned long* primes);
HeaderShape read_header(String_or_File& src);

} // namespace qov::server::modp_build
