#!/bin/bash
# Five boards on loopback: a hub with three leaves and a fifth board under
# one leaf, so that the longest route is three hops (B -> H -> A -> D). Every
# board's caller adds a line at the same moment, ten rounds; every line must
# reach the four other walls once, none lost, none shown twice.
#
#   five_boards.sh WALLMODULE MURIVEX WALL_CALLER [WORKDIR]
#
# The lines, the authors and the boards' names are all of one length, so
# that the packets crashmail makes in one second are of one size too: the
# case in which one inbound for all links loses packets to binkd's
# "already have" (MURIVEX_SHARED_INBOUND=1 shows it; the network of boards.sh
# gives each link its own inbound).
# Prints the figures: lines posted, deliveries expected, lost, shown twice,
# and the slowest round.
# shellcheck source-path=SCRIPTDIR source=boards.sh
source "$(dirname "$0")/boards.sh" "$1" "$2" "$3" "${4:-${TMPDIR:-/tmp}}" five-boards

add_five_boards
start_boards

rounds=${MURIVEX_ROUNDS:-10}
posted=0
lost=0
twice=0
slowest=0
late=()
for round in $(seq -w 1 "$rounds"); do
  start=$(now_ms)
  ps=()
  for b in "${boards[@]}"; do
    post "$b" "Caller $b" 1 "round $round: a line from board $b" >/dev/null &
    ps+=($!)
  done
  for p in "${ps[@]}"; do wait "$p" || visit_failed "a board in round $round"; done
  posted=$((posted + ${#boards[@]}))
  # Every wall shows the round's five lines (its own and four others), within 30 s.
  missing=()
  while :; do
    missing=()
    for b in "${boards[@]}"; do
      wall=$(show "$b")
      for from in "${boards[@]}"; do
        author="Caller $from"
        [ "$from" = "$b" ] || author="Caller $from@${name[$from]}"
        n=$(printf '%s\n' "$wall" | awk -F'\t' -v t="round $round: a line from board $from" \
          -v a="$author" '$4 == t && $3 == a' | wc -l)
        [ "$n" -eq 0 ] && missing+=("$from->$b")
        [ "$n" -gt 1 ] && { twice=$((twice + n - 1)); fail "round $round: $from's line twice on $b"; }
      done
    done
    [ "${#missing[@]}" -eq 0 ] && break
    [ $(($(now_ms) - start)) -gt 30000 ] && break
    sleep 0.1
  done
  ms=$(($(now_ms) - start))
  [ "$ms" -gt "$slowest" ] && slowest=$ms
  if [ "${#missing[@]}" -gt 0 ]; then
    lost=$((lost + ${#missing[@]}))
    echo "round $round: not arrived within 30 s: ${missing[*]}"
    for m in "${missing[@]}"; do late+=("$round ${m%->*} ${m#*->}"); done
  fi
done

# A line that came after its round's 30 s still counts as lost; whether it
# came at all tells a slow network from a line that was never sent.
for l in "${late[@]}"; do
  read -r round from b <<<"$l"
  if grep -qF "net: on the wall from 21:1/${node[$from]}.1: Caller $from: round $round: " \
    "$root/$b/door/murivex.log"; then
    echo "round $round: $from->$b came later"
  else
    echo "round $round: $from->$b never came"
  fi
done

already=$(cat "$root"/*/data/binkd.log | grep -c "already have" || true)
echo "figures: ${rounds} rounds, ${posted} lines posted, $((posted * (${#boards[@]} - 1))) deliveries," \
  "${lost} lost, ${twice} shown twice; slowest round complete in ${slowest} ms;" \
  "binkd 'already have' ${already}; duplicates rejected $(duplicates_rejected)," \
  "packets set aside $(packets_set_aside)"
if [ -z "${MURIVEX_SHARED_INBOUND:-}" ]; then
  for b in "${boards[@]}"; do
    [ -s "$root/$b/data/gathered" ] || fail "no packet came through the link inbounds of $b"
  done
fi
[ "$lost" -eq 0 ] || fail "${lost} deliveries lost"
echo "five boards: passed"
