#!/bin/bash
# What binkd's kill-old-bsy costs: a binkd killed in a session with the hub
# leaves its .bsy for the hub in board A's outbound; a line posted on A at
# once reaches the hub's wall only once binkd has removed that .bsy as old.
# Not a test of the test command (with kill-old-bsy 600 it runs ten minutes):
# it prints the figure README gives.
#
#   MURIVEX_KILL_OLD_BSY=SECONDS stale_bsy.sh WALLMODULE MURIVEX WALL_CALLER [WORKDIR]
# shellcheck source-path=SCRIPTDIR source=boards.sh
source "$(dirname "$0")/boards.sh" "$1" "$2" "$3" "${4:-${TMPDIR:-/tmp}}" stale-bsy

add_board H 100 "Board H BBS"
add_board A 101 "Board A BBS"
link_boards H A
start_boards

pause_board A
echo 99999 >"$root/A/out/00010064.bsy"  # the hub's, left by a binkd of a PID now gone
resume_board A
start=$(now_ms)
post A "Caller A" 1 "after a killed binkd" >/dev/null || visit_failed A
limit=$(((${MURIVEX_KILL_OLD_BSY:-60} + 120) * 10))
for _ in $(seq 1 "$limit"); do
  if [ "$(count_on H "after a killed binkd" "Caller A@${name[A]}")" -ge 1 ]; then
    echo "kill-old-bsy ${MURIVEX_KILL_OLD_BSY:-60}: the line reached the hub after $(($(now_ms) - start)) ms"
    exit 0
  fi
  sleep 0.1
done
fail "the line never reached the hub"
