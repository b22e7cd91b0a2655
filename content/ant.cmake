# The opening scene's content: the ant, the plant and the ground (meshes), their three images.
vandrel_content(ant_meshes SOURCES content/ant_meshes.cpp
  OUTPUTS data/ant.obj data/plant.obj data/ground.obj)
vandrel_content(ant_textures SOURCES content/ant_textures.cpp
  OUTPUTS data/texture/hangya_textura.png data/texture/foldkep.png data/texture/fu_textura.png)
