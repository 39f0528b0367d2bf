#!/usr/bin/env bash
# Lays out the companion files beside the program in the given folder:
# browser runtime, report templates, demo database and a settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:?program folder}
mkdir -p "$bin"

# Browser runtime and the Ionic components it builds on.
unim="$bin/cgi/1579_unim"
mkdir -p "$unim" "$bin/cgi/1579_ext" "$bin/cgi/1579_uni" "$bin/cgi/1579_touch"
if [ -d platform/webui/client ]; then
  cp -r platform/webui/client/. "$unim/"
fi
# Ionic's custom-elements build (the modules only) and its style sheet; the
# folder is laid anew so that no file of another version stays behind.
if [ -d node_modules/@ionic/core/components ]; then
  rm -rf "$unim/ionic"
  mkdir -p "$unim/ionic/components"
  cp node_modules/@ionic/core/components/*.js "$unim/ionic/components/"
  cp node_modules/@ionic/core/css/ionic.bundle.css "$unim/ionic/"
fi
# The runtime and the Ionic components it imports, bundled into one minified
# module: a browser loads and compiles it several times faster than the
# modules one by one. A bundle of older files never stays behind; without
# esbuild the server serves the separate modules and says so in its log.
rm -f "$unim/runtime.bundle.js"
if [ ! -f "$unim/ionic/components/index.js" ]; then
  echo "warning: Ionic is not installed (scripts/setup.sh installs it): no runtime bundle" >&2
elif [ ! -x node_modules/.bin/esbuild ]; then
  echo "warning: esbuild is not installed (scripts/setup.sh installs it): no runtime bundle" >&2
else
  node_modules/.bin/esbuild "$unim/runtime.js" --bundle --minify --format=esm --log-level=warning \
    --outfile="$unim/runtime.bundle.js"
fi

# Pictures of the screens' icon buttons.
if [ -d node_modules/ionicons/dist/svg ]; then
  mkdir -p "$unim/icons"
  cp node_modules/ionicons/dist/svg/*.svg "$unim/icons/"
fi

# Report templates shipped with the system.
if [ -d reports/POSReports ]; then
  mkdir -p "$bin/POSReports"
  cp -r reports/POSReports/. "$bin/POSReports/"
fi

# Demo business database, built once.
if [ -x "$bin/mkdemodb" ] && [ ! -f "$bin/demo.fdb" ]; then
  echo "== building the demo database $bin/demo.fdb"
  "$bin/mkdemodb" "$bin/demo.fdb"
fi

# A settings file for the demo, never overwritten.
if [ ! -f "$bin/qx_tablet.ini" ]; then
  cat > "$bin/qx_tablet.ini" <<INI
[Database Setting]
Protocol=0
DataBase=$bin/demo.fdb
UserName=SYSDBA
CodePage=UTF8

[Login Setting]
Server=127.0.0.1
Database=logindata

[POS Setting]
Port=8077
SessionTimeout=600000
Vel_terminal_name=kassa 1
Vel_inetid=kassa 1
POS_IDDepot=1
PaperWidth=0
POSLumboVelmora=velmora
ShowDialog=0
INI
fi
