#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzzer.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in fuzz-build/, then runs each for SECONDS (default 60) on a copy of its seed
# corpus fuzz/corpus/<name>/. Fails when any target finds a crash (inputs kept in fuzz-build/artifacts/).
# A target may tighten its own settings in fuzz/<target>.options (see fuzz/README.md); the others keep
# the defaults below.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/setup.sh"

build="$root/fuzz-build"
mkdir -p "$build"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$build" -DTARN_BUILD_FUZZ=ON -DTARN_SANITIZE=address,undefined \
  -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF -DTARN_BUILD_TOOLS=OFF

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
default_flags=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)

# Reads fuzz/<target>.options (the usual libFuzzer form: a [libfuzzer] section of "name = value" flags,
# an [asan] section of sanitizer settings) into target_flags, the defaults with the target's flags
# replacing those of the same name, and target_asan, the ASAN_OPTIONS for the target.
read_target_options() {
  local options="$root/fuzz/$1.options" section="" line key value i
  target_flags=("${default_flags[@]}")
  target_asan="$ASAN_OPTIONS"
  [[ -f "$options" ]] || return 0
  while IFS= read -r line || [[ -n "$line" ]]; do
    line=${line%%#*}
    if [[ "$line" =~ ^[[:space:]]*\[([a-z]+)\][[:space:]]*$ ]]; then
      section=${BASH_REMATCH[1]}
      continue
    fi
    [[ "$line" =~ ^[[:space:]]*([a-z_]+)[[:space:]]*=[[:space:]]*([^[:space:]]+)[[:space:]]*$ ]] || continue
    key=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[2]}
    case "$section" in
      libfuzzer)
        for i in "${!target_flags[@]}"; do
          if [[ "${target_flags[$i]}" == "-$key="* ]]; then unset "target_flags[$i]"; fi
        done
        target_flags+=("-$key=$value")
        ;;
      asan) target_asan="$target_asan:$key=$value" ;;
      *) echo "fuzz: $options: \"$key\" outside [libfuzzer] or [asan]" >&2; exit 1 ;;
    esac
  done < "$options"
}
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

shopt -s nullglob
fuzzers=("$build"/fuzz/*_fuzzer)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz targets built" >&2
  exit 1
fi
failed=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer" _fuzzer)
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  rm -rf "$corpus" && mkdir -p "$corpus" "$artifacts"
  # Seeds live in fuzz/corpus/<target>/ (with or without the _fuzzer suffix).
  seeds=0
  for dir in "$root/fuzz/corpus/$name" "$root/fuzz/corpus/${name}_fuzzer"; do
    if [[ -d "$dir" ]]; then
      cp -R "$dir/." "$corpus/"
      seeds=1
    fi
  done
  ((seeds)) || echo "fuzz: warning: no seed corpus for $name" >&2
  read_target_options "$(basename "$fuzzer")"
  echo "fuzz: $name for ${seconds}s (${target_flags[*]})" >&2
  if ! ASAN_OPTIONS="$target_asan" "$fuzzer" -max_total_time="$seconds" "${target_flags[@]}" \
      -artifact_prefix="$artifacts/" "$corpus"; then
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: crashes in ${failed[*]} (see $build/artifacts/)" >&2
  exit 1
fi
echo "fuzz: all ${#fuzzers[@]} target(s) ran ${seconds}s without a crash" >&2
