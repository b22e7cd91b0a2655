# The overlay logos of the director (and the GLUT build's signature), set with FreeType.
vandrel_content(overlay SOURCES content/overlay.cpp
  OUTPUTS data/texture/brellix.png data/texture/vandrel.png data/texture/korrindax.png
          data/texture/velgard_2013.png data/texture/zero.png)
