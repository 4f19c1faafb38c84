/* Runs a program under test as its child and writes the child's peak
   resident set in KiB (ru_maxrss, which takes in the children that the
   program waited for) into a file; then ends as the program ended.  Being
   small itself, it keeps the measure to the program's own memory: a child
   forked straight from a large test process would count that process's
   pages too.
   Usage: peak_memory RESULT_FILE PROGRAM [ARGUMENT...] */
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  const pid_t child = fork();
  if (child < 0) return 127;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  FILE* result = fopen(argv[1], "w");
  if (result == NULL) return 127;
  fprintf(result, "%ld\n", usage.ru_maxrss);
  fclose(result);
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
