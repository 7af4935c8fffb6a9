#!/usr/bin/env bash
# Installs the packages the build, the tests and the benchmarks need (Debian 12).
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcurl4-openssl-dev libbz2-dev libgumbo-dev libcairo2-dev libpango1.0-dev fonts-ipafont-gothic libcpp-httplib-dev
  libstb-dev python3-xlrd)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
