#!/bin/sh
# Prints "soname package" for every library that the given programs load on this machine, the
# package being the Debian package that installed it. The per-user archive carries the list,
# so that its install command can name the packages a user's system lacks.
set -eu
ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u |
  while read -r soname path; do
    # dpkg records a library under /lib or under /usr/lib, whichever its package ships.
    owner=$(dpkg-query -S "$path" "/usr$path" "${path#/usr}" 2>/dev/null | head -n 1 || true)
    if [ -n "$owner" ]; then
      printf '%s %s\n' "$soname" "${owner%%:*}"
    fi
  done
