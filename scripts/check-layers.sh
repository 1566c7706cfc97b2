#!/usr/bin/env bash
# Fails, naming the lines, when a lower layer includes a header of a layer above it: the
# dialogs, views, stores, model and common code never include the main window's headers
# (app/*.h), and nothing below the dialogs includes a dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
window='#include "app/[^/"]*\.h"'
dialog='#include "dialogs/'
bad=$( (grep -rnE "$window" dialogs app/view app/library app/model common || true)
  (grep -rn "$dialog" app/view app/library app/model common || true) )
if [ -n "$bad" ]; then
  printf 'includes from a layer above:\n%s\n' "$bad" >&2
  exit 1
fi
