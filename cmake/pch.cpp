// The shared precompiled headers are built from this file.
