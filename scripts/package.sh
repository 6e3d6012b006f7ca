#!/usr/bin/env bash
# Builds the Debian package from the sources: installs what this Debian 12 machine lacks, builds
# the interface (embedded in the program) and the program in a fresh build-package/, and writes
# build-package/velmora_1.0.0_amd64.deb. Install it with
#   sudo apt-get install ./build-package/velmora_1.0.0_amd64.deb
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
setup_machine build
build_interface
build_package
say "Built $VELMORA_PACKAGE_BUILD/velmora_1.0.0_amd64.deb"
