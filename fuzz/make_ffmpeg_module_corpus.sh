#!/usr/bin/env bash
# Writes the seed corpus of ffmpeg_module_fuzzer: one seed per codec selector, made of the selector byte
# and the first three packets of a committed sample (packets written one per file by FFmpeg's image2
# muxer), joined by the fuzzer's "PKT!" separator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/corpus/ffmpeg_module_fuzzer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
FF="ffmpeg -hide_banner -loglevel error -y"

seed() {  # seed <selector> <name> <packet files...>
  local selector=$1 name=$2
  shift 2
  { printf "\\x$(printf %02x "$selector")"; local first=1
    for packet in "$@"; do
      [[ $first == 1 ]] || printf 'PKT!'
      first=0
      cat "$packet"
    done; } > "$out/$name"
}

split() {  # split <sample file> <prefix>: first three packets
  $FF -i "$root/tests/data/$1" -c:v copy -frames:v 3 -f image2 "$work/$2_%02d.bin"
}

split h264_bframes_62x34.h264 h264 && seed 1 h264_bframes "$work"/h264_0*.bin
split h265_62x34.hevc hevc && seed 2 hevc "$work"/hevc_0*.bin
$FF -f lavfi -i testsrc2=size=24x16 -frames:v 1 -c:v jpeg2000 -f image2 "$work/j2k_01.bin"
seed 3 jpeg2000 "$work/j2k_01.bin"
split mjpeg422_61x31.mjpeg mjpeg && seed 4 mjpeg422 "$work"/mjpeg_01.bin "$work"/mjpeg_02.bin
split mpeg2_61x31.m2v m2v && seed 5 mpeg2 "$work"/m2v_0*.bin
split mpeg4_61x31.m4v m4v && seed 6 mpeg4 "$work"/m4v_0*.bin
seed 7 mxpeg "$root/tests/data/mxpeg_61x31.mxg"
printf '\x00PKT!\x00\x00\x00\x01' > "$out/refused_selector"
