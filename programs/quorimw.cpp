// quorimw: the windowed program; messages go to "quorim.msg".
#include "startup/program_main.h"

int main(int argc, char** argv) {
  return quorim::startup::program_main(quorim::startup::ProgramKind::windowed, argc - 1, argv + 1);
}
