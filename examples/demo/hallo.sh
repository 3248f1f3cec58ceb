#!/bin/sh
# Shows its arguments, one per line.
text="hallo.sh wurde mit $# Argument(en) gestartet:"
for a in "$@"; do
  text="$text
[$a]"
done
exec xmessage -center "$text"
