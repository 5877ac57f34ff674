# Sourced by the WebAssembly build scripts: the environment Emscripten needs
# here, and where the wasm dependencies are kept.
#
# Debian's Emscripten runs its JavaScript tools on the system's Node, which
# finds Debian's acorn module only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Libraries built for WebAssembly (GMP) take minutes and depend on nothing of
# the checkout, so they are kept in the user's cache across checkouts; a
# machine without them builds them once.
export WEB_DEPS_DIR=${WEB_DEPS_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/mcu-teaching-tools/web-deps}
