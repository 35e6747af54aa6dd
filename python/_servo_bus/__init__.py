"""What the kovent and dunmere modules share: the status word, the library
loader and the port class both protocols build on. Not imported directly."""
