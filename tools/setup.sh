#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, then
# checks that what the build looks up resolves, naming the package to install
# when something is still missing. Idempotent and quiet when everything is there.
set -euo pipefail

PACKAGES=(
    cmake g++ make pkg-config ccache lld
    qtbase5-dev libqt5serialport5-dev libqwt-qt5-dev libqt5svg5-dev libqt5opengl5-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    desktop-file-utils x11-xserver-utils
    xvfb xauth
    poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "Installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# What the build looks up, each with the package that provides it.
problems=()
need_cmd() { command -v "$1" >/dev/null 2>&1 || problems+=("command '$1' (package $2)"); }
need_pc() { pkg-config --exists "$1" 2>/dev/null || problems+=("pkg-config module $1 (package $2)"); }
need_cmd cmake cmake
need_cmd g++ g++
need_cmd ld.lld lld
need_cmd pkg-config pkg-config
need_cmd clang++ clang
need_pc Qt5Core qtbase5-dev
need_pc Qt5Widgets qtbase5-dev
need_pc Qt5SerialPort libqt5serialport5-dev
need_pc Qt5Svg libqt5svg5-dev
need_pc Qt5OpenGL libqt5opengl5-dev
need_pc Qt5Qwt6 libqwt-qt5-dev
need_pc benchmark libbenchmark-dev
[ -f /usr/lib/x86_64-linux-gnu/libgtest.a ] || [ -f /usr/lib/libgtest.a ] ||
    [ -d /usr/src/googletest ] || problems+=("GoogleTest (package libgtest-dev)")
if command -v clang++ >/dev/null 2>&1; then
    fuzzer_rt="$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)"
    case "$(uname -m)" in
        x86_64) [ -f "$fuzzer_rt" ] || problems+=("libFuzzer runtime (package libclang-rt-14-dev)") ;;
    esac
fi
if [ ${#problems[@]} -ne 0 ]; then
    echo "setup.sh: still missing after installing:" >&2
    for p in "${problems[@]}"; do echo "  - $p" >&2; done
    exit 1
fi
