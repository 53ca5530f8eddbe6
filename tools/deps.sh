# Sourced by ./run and ./test: installs the Debian packages the build needs, and nothing when all
# of them are present.
TESSALINE_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev libfontconfig-dev libgl-dev libgtest-dev libgmock-dev \
libbenchmark-dev libisospec++-dev fonts-dejavu-core qt6-svg-dev clang-format desktop-file-utils appstream \
dpkg-dev shared-mime-info libxml2-utils libglib2.0-bin"

tessaline_install_deps() {
    local missing=() pkg
    for pkg in $TESSALINE_PACKAGES "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
