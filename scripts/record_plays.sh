#!/usr/bin/env bash
# Records the scripted plays in tests/play from the levels' play-through tests: each test's input
# (with the saved state it started from) becomes a runner script, followed by the check that the
# play reached its end. Each play is then aimed at pictures (a tap on a button becomes `@Button.png`)
# so that it replays on every screen of the benchmark's table, and is replayed on each of them with
# every frame checked against the frame drawn whole.
# Usage: scripts/record_plays.sh [BUILD_DIR]   (default: build)
# A new level: add a row below (play name, test program, test, what the play shows, its last check).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
PLAYS=(
  "level_01|test_levels_workshop|BallMaker.PlaysThroughFromTheLevelListToLevelTwoOpen|level 1 (Ball_Maker) from launch until level 2 opens|expect key Which_Phase_Done_2 1"
  "level_02|test_levels_workshop|LevelTwoTest.PlayedFromTheLevelListItUnlocksLevelThree|level 2 (Bat_Maker_One, Two and Three) until level 3 opens|expect key Which_Phase_Done_3 1"
  "level_05|test_levels_stadium|StadiumDecorateTest.PlayedFromTheLevelListItUnlocksLevelSix|level 5 (Stadium_Decorate) until level 6 opens|expect key Which_Phase_Done_6 1"
  "level_06|test_levels_refreshments|Cricketers/DrinkForEachCricketer.FromTheLevelListTheCricketerDrinksAndLevelSevenOpens/0|level 6 (Drink_View) until level 7 opens|expect key Which_Phase_Done_7 1"
  "level_07|test_levels_refreshments|SaladViewTest.PlayedFromTheLevelListItUnlocksLevelEight|level 7 (Salad_View) until level 8 opens|expect key Which_Phase_Done_8 1"
  "level_08_coffee|test_levels_refreshments|TeaAndCoffee/LevelEight.FromTheLevelListEitherDrinkUnlocksLevelNine/Coffee|level 8 by the coffee (Tea_Coffe_Selection, Coffe_View) until level 9 opens|expect key Which_Phase_Done_9 1"
  "level_08_tea|test_levels_refreshments|TeaAndCoffee/LevelEight.FromTheLevelListEitherDrinkUnlocksLevelNine/Tea|level 8 by the tea (Tea_Coffe_Selection, Tea_View) until level 9 opens|expect key Which_Phase_Done_9 1"
  "level_09|test_levels_player|EachCricketer/ShavingPlayThrough.FinishesWithTouchesAlone/0|level 9 (Shaving_Selection, Shaving_View) for the first cricketer until level 10 opens|expect key Which_Phase_Done_10 1"
  "level_10|test_levels_player|DressUpTest.FromTheLevelListToTheUnlockOfLevelEleven|level 10 (Dreess_Up) until level 11 opens|expect key Which_Phase_Done_11 1"
  "level_11|test_levels_trophy|TrophyCleanerTest.PlaysFromTheLevelListAndOpensTheLastLevel|level 11 (Trophy_Cleaner) until level 12 opens|expect key Which_Phase_Done_12 1"
  "level_12|test_levels_trophy|TrophyDecorateTest.PlaysFromTheLevelListToTheCompletionScreen|level 12 (Trophy_Decorate) to the completion screen|expect scene Game_Over_Scean"
)
# The screens every play must replay on (real_play_bench's table).
SCREENS=(640x1136 768x1024 1080x2400 1440x3200)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for row in "${PLAYS[@]}"; do
  IFS='|' read -r name program test what check <<<"$row"
  if [ ! -x "$build/tests/$program" ]; then echo "record_plays: no $build/tests/$program; $name skipped" >&2; continue; fi
  rm -f "$out"/*.wgs
  WG_ASSETS="$PWD/$build/assets" WG_RECORD_PLAYS="$out" "$build/tests/$program" --gtest_filter="$test" >/dev/null
  recorded=$(ls "$out"/*.wgs 2>/dev/null | head -1)
  if [ -z "$recorded" ]; then echo "record_plays: $test recorded nothing (skipped or failed)" >&2; continue; fi
  {
    echo "# Scripted play of $what."
    echo "# Recorded by scripts/record_plays.sh from the test $test, aimed at pictures;"
    echo "# replayed by real_play_bench on every screen of its table, drawing every frame."
    cat "$recorded"
    echo "$check"
  } >"$out/play.txt"
  WG_ASSETS="$PWD/$build/assets" "$build/tests/aim_plays" "$out/play.txt" "tests/play/$name.wgs"
  for screen in "${SCREENS[@]}"; do
    rm -rf "$out/data"
    if ! WG_ASSETS="$PWD/$build/assets" "$build/whirligo" --headless --check-frames --window "$screen" --data "$out/data" \
      --script "tests/play/$name.wgs" >"$out/run.txt" 2>&1; then
      echo "record_plays: tests/play/$name.wgs does not replay at $screen:" >&2
      tail -1 "$out/run.txt" >&2
    fi
  done
done
