// Message numbers of the channel protocol and their names. The Wz messages are numbered from 1
// by their position in QOV_WZ_MESSAGES, the Kv messages (the protocol of a separate
// real-root-solving server) from 100000 by their position in QOV_KV_MESSAGES. Each entry is
// X(suffix, lead): lead is the blank that some printed names start with.
#pragma once

#include <cstdint>

// clang-format off
#define QOV_WZ_MESSAGES(X) \
  X(UNKNOWN, "") \
  X(INIT, "") \
  X(QUIT, " ") \
  X(KILL, " ") \
  X(OK, " ") \
  X(Begin, "") \
  X(End, " ") \
  X(NIL, " ") \
  X(set_module, " ") \
  X(GF, " ") \
  X(GDMP, "") \
  X(DIRPCAT, "") \
  X(set_nb_var, "") \
  X(LAST_GDMP, "") \
  X(GROEBNER, "") \
  X(int, " ") \
  X(char, " ") \
  X(string, " ") \
  X(Boolean, "") \
  X(stream, " ") \
  X(INT, " ") \
  X(slave, " ") \
  X(NORMAL_FORM, "") \
  X(float, " ") \
  X(CHANGE, " ") \
  X(NOT_NIL, " ") \
  X(ASSIST_ME, "") \
  X(SWITCH_FORTRAN, " ") \
  X(CLOSE, " ") \
  X(SWITCH_AXIOM, "") \
  X(SWITCH_TIME, " ") \
  X(SWITCH_TYPE, " ") \
  X(READ_FILE, "") \
  X(INSTALL, " ") \
  X(PID, " ") \
  X(LIST_SERVEURS, " ") \
  X(INDEX, "") \
  X(CHECK_NULL, " ") \
  X(ERROR, " ") \
  X(SYSTEM_ERROR, " ") \
  X(CHECK_NULL_OK, "") \
  X(ARRAY_Indices, " ") \
  X(CONTINUE, " ") \
  X(COMPUTE_SYZ, "") \
  X(COMPUTE_SYZ_OK, " ") \
  X(NEW_SYZ, " ") \
  X(END_OF_GBASIS_COMPUTATION, "") \
  X(BASE, " ") \
  X(DEBUG, " ") \
  X(WAIT, "") \
  X(SUP, " ") \
  X(LAST_SUP, " ") \
  X(SMP1, " ") \
  X(SMP2, " ") \
  X(SET_INT, "") \
  X(Atome, " ") \
  X(TEST, " ") \
  X(HYPERDOC, " ") \
  X(PRETEND_GBASIS, "") \
  X(INIT_MATRIX, " ") \
  X(UPDATE, " ") \
  X(COMPUTE_MULT, "") \
  X(FINISH, " ") \
  X(LEXTRIANG, " ") \
  X(VECTEUR, " ") \
  X(GIVE_ME_VECTEUR, "") \
  X(QF, " ") \
  X(POLY1, " ") \
  X(POLY2, " ") \
  X(NB_VARS, "") \
  X(FAST_NORMAL_FORM, " ") \
  X(DESCRIBE, " ") \
  X(NO_COMPUTE_NB_SOL, "") \
  X(COMPUTE_NB_SOL, " ") \
  X(PGROEBNER, " ") \
  X(PGROEBNER2, "") \
  X(GSL, " ") \
  X(Float, " ") \
  X(ATTACH, " ") \
  X(TASK_MUL, "") \
  X(TASK_UPDATE, " ") \
  X(LEXTRI, " ") \
  X(EQUATIONS, " ") \
  X(FGLM, "") \
  X(set_nb_block, " ") \
  X(LPGROEBNER, " ") \
  X(PRETEND_TRIANGSETS, "") \
  X(DISTRIB_INIT, " ") \
  X(DISTRIB_INPUT, " ") \
  X(DISTRIB_QUIT, "") \
  X(DISTRIB_SET, " ") \
  X(LIN, " ") \
  X(END_LIN, " ") \
  X(Init, "") \
  X(DRL_BASIS, " ") \
  X(LEX_BASIS, " ") \
  X(TRIANG, " ") \
  X(NUMERIQUE, "") \
  X(TASK_SYZ, " ") \
  X(Constante, " ") \
  X(SET_VECTEUR, "") \
  X(FRACTION, " ") \
  X(LEXICO, " ") \
  X(DRL, " ") \
  X(DRL2, "") \
  X(DL, " ") \
  X(RL, " ") \
  X(DLDL, " ") \
  X(LDRL, " ") \
  X(LDL, "") \
  X(ORDRE, " ") \
  X(ACTION7, " ") \
  X(ACTION8, " ") \
  X(ACTION9, " ") \
  X(ACTION10, "") \
  X(ACTION11, " ") \
  X(ACTION12, " ") \
  X(ACTION13, " ") \
  X(ACTION14, "") \
  X(ACTION15, " ") \
  X(FN_HILBERT, "") \
  X(ACTION, "") \
  X(NEED_SORT, "") \
  X(COMPUTE_A_NEW_GROEBNER_BASIS_WITH_HILBERT, " ") \
  X(RMT_GROEBNER, "") \
  X(RMT_NORMAL_FORM, "") \
  X(RMT_QUIT, "") \
  X(RMT_RECOMPUTE, "") \
  X(RMT_SAVE, "") \
  X(RMT_HILBERT, "") \
  X(RMT_DEHOMOG, "") \
  X(RMT_HOMOG, "") \
  X(RMT_LOAD, "") \
  X(RMT_PRETEND_GBASIS, "") \
  X(RMT_LOAD_GBASIS, "") \
  X(RMT_USE_AS_REDUC, "") \
  X(RMT_REVERSE_REDUC, "") \
  X(RMT_SAVE_HOMOG, "") \
  X(RMT_OPEN_FILE, "") \
  X(RMT_READ_POLY_FROM_FILE, "") \
  X(RMT_READ_LIST_POLY_FROM_FILE, "") \
  X(RMT_CLOSE_FILE, "") \
  X(RMT_NORMAL_FORM_LAST, "") \
  X(RMT_PRETEND_GBASIS_LAST, "") \
  X(RMT_SEE_LAST, "") \
  X(RMT_COMPUTE_GBASIS_LAST, "") \
  X(RMT_SAVE_TXT_REDUC, "") \
  X(RMT_MAP_NORMAL_FORM_LAST, "") \
  X(RMT_SAVE_TXT_GBASIS, "") \
  X(RMT_SORT_LAST, "") \
  X(RMT_VERBOSE, "") \
  X(RMT_MAP_FGLM_NORMAL_FORM_LAST, "") \
  X(CHANGE_FIRST_POL, "") \
  X(RMT_SAVE_TXT_LEX, "") \
  X(RMT_CHANGE, "") \
  X(RMT_LEXTRI, "") \
  X(RMT_SAVE_TXT_LEXTRI, "") \
  X(RMT_SEND_GBASIS, "") \
  X(RMT_OPEN_FILE_STRING, "") \
  X(RMT_REOPEN_FILE_STRING, "") \
  X(RMT_SEND_LAST_POL, "") \
  X(RMT_SEND_DIMENSION, "") \
  X(CYCLIC, "") \
  X(LOOPBACK, "") \
  X(RMT_SEND_VARIABLES, "") \
  X(RMT_SEND_LAST_LPOL, "") \
  X(SYNC, "") \
  X(SET_FRAC_INT, "") \
  X(QUIET, "") \
  X(RMT_LIST_VARIABLES, "") \
  X(RAW, "") \
  X(set_vect, "") \
  X(set_offset, "") \
  X(DUMP_MATRIX, "") \
  X(MATRIX_ROW, "") \
  X(REDUCE_ROW, "") \
  X(END_REDUCTION, "") \
  X(ZERO_REDUCTION, "") \
  X(ACK, "") \
  X(set_points, "") \
  X(DUMP_MATRIX_RESULT, "") \
  X(DUMP_TABLE_DE_RECHERCHE, "") \
  X(RMT_SEND_GLBASIS, "") \
  X(RMT_SEND_TRIANG, "") \
  X(RAW64, "") \
  X(set_vect64, "") \
  X(DUMP_MATRIX_RAW, "") \
  X(DUMP_MATRIX_RESULT_RAW, "")

#define QOV_KV_MESSAGES(X) \
  X(UNKNOWN, "") \
  X(QFINT, "") \
  X(VINT, "") \
  X(ZP, "") \
  X(MATZP, "") \
  X(VZP, "") \
  X(HVINT, "") \
  X(HMINT, "") \
  X(UPINT, "") \
  X(MPINT, "") \
  X(set_kvordering, "") \
  X(KVLEX, "") \
  X(KVDRL, "") \
  X(HERMITEQF, "") \
  X(LUPINT, "") \
  X(GSL, "") \
  X(NRR, "") \
  X(NCR, "") \
  X(ISOLE, "") \
  X(RQF, "") \
  X(STU, "") \
  X(USP, "") \
  X(STUSEQ, "") \
  X(THOM, "") \
  X(GSLU, "") \
  X(SFU, "") \
  X(KVVERB, "") \
  X(INT, "") \
  X(int, "") \
  X(GROEBNER, "") \
  X(NIL, "") \
  X(OK, "") \
  X(QUIT, "") \
  X(INIT, "") \
  X(set_nb_var, "") \
  X(KVRLEX, "") \
  X(KVDL, " ") \
  X(CONDSIGN, "") \
  X(LISTCHAR, "") \
  X(SI, "") \
  X(RAN, "") \
  X(LMPINT, "") \
  X(NRRC, "") \
  X(RAT, "") \
  X(ROOTUPINT, "") \
  X(LROOTUPINT, "") \
  X(RAFINEL, "") \
  X(RAFINE, "")
// clang-format on

/// A message word. The underlying type is fixed, so every 32-bit word read from a channel is a
/// valid value, named or not (191 is used by the server's dispatcher without a name).
enum Messages : uint32_t {
#define QOV_WZ_ENUMERATOR(name, lead) MSG_WZ_##name,
  MSG_WZ_FIRST_ = 0,
  QOV_WZ_MESSAGES(QOV_WZ_ENUMERATOR)
#undef QOV_WZ_ENUMERATOR
#define QOV_KV_ENUMERATOR(name, lead) MSG_KV_##name,
      MSG_KV_FIRST_ = 99999,
  QOV_KV_MESSAGES(QOV_KV_ENUMERATOR)
#undef QOV_KV_ENUMERATOR
};

static_assert(MSG_WZ_UNKNOWN == 1 && MSG_WZ_QUIT == 3 && MSG_WZ_int == 16 && MSG_WZ_Atome == 56);
static_assert(MSG_WZ_DUMP_MATRIX_RESULT_RAW == 188, "188 Wz names");
static_assert(MSG_KV_UNKNOWN == 100000 && MSG_KV_int == 100028 && MSG_KV_RAFINE == 100047,
              "48 Kv names");

/// The printed name of m from the two tables: "??? ext" below 1 or above the last Kv number,
/// "??? in" between the two tables. The text is static.
[[nodiscard]] const char* C__debugMessages(Messages m);
/// The name of four messages only (1, 8, 26, 100), "MSG ?" for the others.
[[nodiscard]] const char* Messages_to_String(Messages m);
