#!/usr/bin/env bash
# Writes setup.csv, the example's string table, from its UTF-8 source
# setup.csv.utf8.txt: UTF-16 little-endian with a byte-order mark, as
# translators' spreadsheet programs save it. Edit the source, then run this.
set -euo pipefail
cd "$(dirname "$0")"
{
  printf '\xff\xfe'
  iconv -f UTF-8 -t UTF-16LE setup.csv.utf8.txt
} >setup.csv.new
mv setup.csv.new setup.csv
