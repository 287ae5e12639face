/* Runs a program that is ended, as a kill would end it, at one moment of a save, and optionally on
   a system that refuses what makes a save fall back to writing in place:
     kill_at pwrite OFFSET|truncate LENGTH [deny-chown] [deny-rename] program [arguments]
   "pwrite" ends it when it writes at OFFSET (in the middle of a file's new bytes), "truncate" when
   it cuts a file to LENGTH (once every new byte is in, before the old tail goes); "deny-chown"
   refuses to give a file another owner, "deny-rename" refuses every rename with EPERM, as a sticky
   folder refuses the rename over another user's file. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kill_at.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s pwrite OFFSET|truncate LENGTH [deny-chown] [deny-rename] program\n",
            argv[0]);
    return 2;
  }
  const int call = strcmp(argv[1], "pwrite") == 0 ? __NR_pwrite64 : __NR_ftruncate;
  const unsigned argument = call == __NR_pwrite64 ? 3 : 1;
  const uint64_t value = strtoull(argv[2], NULL, 10);
  int denied[4];
  int count = 0;
  int next = 3;
  for (; next < argc; ++next) {
    if (strcmp(argv[next], "deny-chown") == 0) {
      denied[count++] = __NR_fchown;
    } else if (strcmp(argv[next], "deny-rename") == 0) {
      denied[count++] = __NR_renameat;
      denied[count++] = __NR_renameat2;
      denied[count++] = __NR_rename;
    } else {
      break;
    }
  }
  if (next >= argc || kill_at_denying(call, argument, value, denied, count, EPERM) != 0) {
    perror("seccomp");
    return 1;
  }
  execvp(argv[next], argv + next);
  perror(argv[next]);
  return 127;
}
