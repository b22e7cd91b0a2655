# The greetings tunnel's content: the arc and the screen (meshes) and the eight greeting logos.
vandrel_content(greet_meshes SOURCES content/greet_meshes.cpp OUTPUTS data/arc.obj data/keperno.obj)
vandrel_content(greet_logos SOURCES content/greet_logos.cpp
  OUTPUTS data/texture/ostrel.png data/texture/vintaro.png data/texture/kelmspar.png
          data/texture/drubbin.png data/texture/tamsk.png data/texture/plonder.png
          data/texture/wextide.png data/texture/zorbel.png)
