#!/usr/bin/env bash
# Installs what this Debian 12 machine lacks, builds the interface and the program, and starts
# Velmora.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
setup_machine build
build_interface
build_program
say "Starting Velmora"
exec "$VELMORA_BUILD/velmora"
