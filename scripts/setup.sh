#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all of them are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev clang-format pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libplist-dev libplist-utils libpng-dev libssl-dev liburiparser-dev
  libcli11-dev nlohmann-json3-dev libfmt-dev libwebp-dev
  libpango1.0-dev fonts-dejavu-core
  dpkg help2man zsh man-db
  libevent-dev chromium nodejs
)

# One query for all of them (a dpkg-query start costs about as much as reading the database):
# the names dpkg has fully installed, without an architecture suffix.
declare -A installed=()
while read -r name state; do
  [ "$state" = "ii" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
# Debian's npm, unless the installed node already brings one of its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)

cd "$(dirname "$0")/.."

# apt-get and dpkg print some hundred lines for a fresh machine: they go to a log of their own,
# the terminal gets one line, and a failure shows the log's end.
log=${SETUP_LOG:-build/setup.log}
mkdir -p "$(dirname "$log")"
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "setup: \`$*\` failed; its whole output is in $log" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -ne 0 ]; then
  : >"$log"
  echo "setup: installing ${missing[*]} (apt-get's output in $log)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  quietly $sudo apt-get update -qq
  quietly $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' node packages, exactly as the lockfile names them; again only when the
# lockfile changed since the last install. Nothing is downloaded when the tests run.
stamp=node_modules/.duskveil-installed-lock
if ! cmp -s package-lock.json "$stamp" 2>/dev/null; then
  echo "setup: npm ci (its output in $log)"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 quietly npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
