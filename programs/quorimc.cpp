// quorimc: the console program; messages go to standard output.
#include "startup/program_main.h"

int main(int argc, char** argv) {
  return quorim::startup::program_main(quorim::startup::ProgramKind::console, argc - 1, argv + 1);
}
