# The night-sky dome: its mesh and its image.
vandrel_content(sky_dome SOURCES content/sky_dome.cpp OUTPUTS data/sky.obj)
vandrel_content(night_sky SOURCES content/night_sky.cpp OUTPUTS data/texture/night_sky.png)
