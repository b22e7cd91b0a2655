# The soundtrack: a small synthesizer renders the score and libvorbisenc encodes it.
# The generator is always optimised: it renders 330 s of stereo audio at build time.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
vandrel_content(music
  SOURCES content/music.cpp content/synth.cpp content/oggwrite.cpp
  OUTPUTS data/mantra.ogg
  LIBS PkgConfig::VORBISENC Threads::Threads
  OPTIONS -O2)
