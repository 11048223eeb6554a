#!/bin/bash
# Five boards linked as five_boards.sh links them, each wall offering its own
# lines again 20 s after their first offer (reoffer = 20s). Three lines are
# lost on the way, as a mailer or a tosser loses a packet:
#   - at the source: the packet D's tosser made for its link deleted from
#     D's outbound before the mailer sent it (the flow file still lists it);
#   - before the first toss: the wall's own packet deleted from its board's
#     inbound (D), so that no tosser ever had a copy;
#   - on its way to one board: the packets for C deleted from C's inbound
#     while C's mail is stopped, after every other board had the line (from A).
# Each line must come back by itself to every wall that lacked it, and stand
# once on every wall.
#
#   heal_boards.sh WALLMODULE MURIVEX WALL_CALLER [WORKDIR]
#
# Prints how long each line took to reach every wall.
# shellcheck source-path=SCRIPTDIR source=boards.sh
export MURIVEX_REOFFER=${MURIVEX_REOFFER:-20s}
source "$(dirname "$0")/boards.sh" "$1" "$2" "$3" "${4:-${TMPDIR:-/tmp}}" heal-boards

add_five_boards
start_boards

# Waits until text by from's caller stands on every wall, at most limit
# seconds; fails for a wall where it stands twice. Prints the milliseconds.
everywhere_once() {
  local from=$1 text=$2 limit=$3 start b author n left
  start=$(now_ms)
  while :; do
    left=()
    for b in "${boards[@]}"; do
      author="Caller $from"
      [ "$b" = "$from" ] || author="Caller $from@${name[$from]}"
      n=$(count_on "$b" "$text" "$author")
      [ "$n" -gt 1 ] && fail "'$text' stands $n times on $b"
      [ "$n" -eq 0 ] && left+=("$b")
    done
    [ "${#left[@]}" -eq 0 ] && { echo $(($(now_ms) - start)); return 0; }
    [ $(($(now_ms) - start)) -gt $((limit * 1000)) ] && {
      echo "'$text' never reached ${left[*]}"
      return 1
    }
    sleep 0.2
  done
}

# Lost at the source.
pause_board D
post D "Caller D" 1 "lost at the source" >/dev/null || visit_failed D
gather_inbound "$root/D"
run_crashmail D TOSS >/dev/null 2>&1
listed=$(sed -n 's/^[\^#~]\{0,1\}\(\/.*\.pkt\)$/\1/p' "$root"/D/out/*.?lo 2>/dev/null)
[ -n "$listed" ] || fail "D's tosser made no packet for its link"
# shellcheck disable=SC2086
rm -f $listed
resume_board D
ms=$(everywhere_once D "lost at the source" 120) || fail "$ms"
echo "lost at the source: on every wall once after ${ms} ms"

# Lost before the first toss.
pause_board D
post D "Caller D" 1 "lost before the first toss" >/dev/null || visit_failed D
lost=$(find "$root/D/in" -maxdepth 1 -name '*.pkt' | wc -l)
[ "$lost" -ge 1 ] || fail "the wall of D left no packet in its inbound"
rm -f "$root"/D/in/*.pkt
resume_board D
ms=$(everywhere_once D "lost before the first toss" 120) || fail "$ms"
echo "lost before the first toss: on every wall once after ${ms} ms"

# Lost on its way to one board.
pause_board C
post A "Caller A" 1 "lost on the way to C" >/dev/null || visit_failed A
for b in H B D; do
  await_line "$b" "lost on the way to C" "Caller A@${name[A]}" "$(now_ms)" >/dev/null ||
    fail "the line of A did not reach $b"
done
# H calls C out at its next run: what it brings waits in C's link inbound.
for _ in $(seq 1 200); do
  [ -n "$(find "$root/C/ibox" -type f 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(find "$root/C/ibox" -type f)" ] || fail "no mail came for C"
sleep 3
find "$root/C/ibox" "$root/C/in" -type f -delete
resume_board C
ms=$(everywhere_once A "lost on the way to C" 120) || fail "$ms"
echo "lost on the way to C: on every wall once after ${ms} ms"

offers=$(cat "$root"/*/door/murivex.log | grep -c "offered again" || true)
echo "figures: 3 lines lost and healed; ${offers} later offers logged;" \
  "duplicates rejected $(duplicates_rejected)"
echo "heal boards: passed"
