#!/bin/sh
# Gradescope runs this once, as root, when it builds the autograder's
# image. fdpreserve is linked statically, so there is nothing to install.
chmod +x /autograder/source/fdpreserve
