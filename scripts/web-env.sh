# Sourced by the WebAssembly build scripts: the environment Emscripten needs
# here, and where the wasm dependencies are kept.
#
# Debian's Emscripten runs its JavaScript tools on the system's Node, which
# finds Debian's acorn module only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Libraries built for WebAssembly (GMP), kept across builds; git ignores it.
export WEB_DEPS_DIR=${WEB_DEPS_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-web-deps}
