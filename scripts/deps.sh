#!/usr/bin/env bash
# Installs the Debian packages (and the API viewer's npm assets) the build and the tests need.
# Idempotent: only what is missing is installed, and apt-get update runs only when needed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost1.81-dev libboost-url1.81-dev
  libssl-dev
  libmariadb-dev mariadb-server mariadb-client
  nlohmann-json3-dev
  libpugixml-dev
  libxlsxwriter-dev
  libminizip-dev zlib1g-dev
  libexpat1-dev
  libcurl4-openssl-dev
  libjwt-dev
  libvips-dev libvips-tools
  libhowardhinnant-date-dev tzdata
  python3 python3-openpyxl python3-aiosmtpd
  libreoffice-calc
  curl openssl file
  wrk
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Node.js and npm may come from another source than Debian's archive; only add them when absent.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# The API viewer's assets, from the npm registry, kept under the project's third-party cache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
UI_DIR="$ROOT/.deps/swagger-ui"
if [ ! -f "$UI_DIR/node_modules/swagger-ui-dist/swagger-ui-bundle.js" ]; then
  echo "deps: installing the API viewer assets"
  mkdir -p "$UI_DIR"
  (cd "$UI_DIR" && [ -f package.json ] || echo '{"name":"viewer-assets","private":true}' > "$UI_DIR/package.json")
  (cd "$UI_DIR" && npm install --silent --no-audit --no-fund swagger-ui-dist@5 >/dev/null)
fi
