# The closing scene's content: the embryo and the earth (meshes), the earth's image made from
# the Blue Marble of Debian's xplanet-images.
vandrel_content(embryo_meshes SOURCES content/embryo_meshes.cpp
  OUTPUTS data/embryo.obj data/earth.obj)
find_package(JPEG REQUIRED)
vandrel_content(earth_texture SOURCES content/earth_texture.cpp
  OUTPUTS data/texture/earth.png LIBS JPEG::JPEG)
