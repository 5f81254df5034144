#!/bin/sh
# Development tool: renders a piece's jelly mesh from an angle to a PNG.
#   tools/mesh_preview.sh "M 0 0 ... Z" /tmp/piece.png [mesh|collider|hull|outline] [colour]
# Needs g++, GLM, python3 and rsvg-convert (apt-get install librsvg2-bin).
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
bin=/tmp/jm_mesh_dump
if [ ! -x "$bin" ] || [ -n "$(find "$root/game/level" "$here/mesh_dump.cpp" -newer "$bin" 2>/dev/null)" ]; then
  g++ -std=c++20 -O2 -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL -I"$root" \
    "$here/mesh_dump.cpp" "$root/game/level/ShapePath.cpp" "$root/game/level/JellyMeshBuilder.cpp" -o "$bin"
fi
"$bin" "$1" /tmp/jm_mesh.obj "${3:-mesh}"
python3 "$here/obj_render.py" /tmp/jm_mesh.obj "$2" "${4:-#E8453C}" $5
