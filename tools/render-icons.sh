#!/bin/bash
# Renders the SVG icons of res/icons into the PNG files the program embeds
# (res/icons/png/NAME-WIDTHxHEIGHT.png), at the sizes the window draws them:
# toolbar images 16x15, the window icon 48x48, the about box icon 32x32.
# Run it after changing an SVG and commit the PNG files; building needs no
# SVG renderer. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT/res/icons"
render() {  # name width height
  rsvg-convert --width "$2" --height "$3" --format png "$1.svg" > "png/$1-$2x$3.png"
}
for name in about addresses back forward home options show; do
  render "$name" 16 15
done
render brevola 48 48
render brevola 32 32
