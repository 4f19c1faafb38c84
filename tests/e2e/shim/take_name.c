/* Preloaded into a program under test: the first time the program renames
   or links a file onto the name in QUORIM_TAKE_NAME (a file name without its
   folder), another file takes that name just before, as another run in the
   same folder would between the program's check and its rename.  The other
   file holds the line "taken meanwhile". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int taken_once;

static void take_if_named(int folder, const char* destination) {
  const char* name = getenv("QUORIM_TAKE_NAME");
  if (taken_once || name == NULL || destination == NULL) return;
  const char* slash = strrchr(destination, '/');
  if (strcmp(slash != NULL ? slash + 1 : destination, name) != 0) return;
  taken_once = 1;
  const int fd = openat(folder, destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char text[] = "taken meanwhile\n";
  if (write(fd, text, sizeof text - 1) < 0) taken_once = 2;
  close(fd);
}

int rename(const char* from, const char* to) {
  take_if_named(AT_FDCWD, to);
  int (*next)(const char*, const char*) = dlsym(RTLD_NEXT, "rename");
  return next(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  take_if_named(to_folder, to);
  int (*next)(int, const char*, int, const char*) = dlsym(RTLD_NEXT, "renameat");
  return next(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to,
              unsigned int flags) {
  take_if_named(to_folder, to);
  int (*next)(int, const char*, int, const char*, unsigned int) = dlsym(RTLD_NEXT, "renameat2");
  return next(from_folder, from, to_folder, to, flags);
}

int link(const char* from, const char* to) {
  take_if_named(AT_FDCWD, to);
  int (*next)(const char*, const char*) = dlsym(RTLD_NEXT, "link");
  return next(from, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  take_if_named(to_folder, to);
  int (*next)(int, const char*, int, const char*, int) = dlsym(RTLD_NEXT, "linkat");
  return next(from_folder, from, to_folder, to, flags);
}
