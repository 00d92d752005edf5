# What vekdraw needs beyond libvek: expat for XML and libpng for PNG files.
# Sets VEKDRAW_DEPENDENCIES_FOUND; included by the tool's and the tests'
# CMakeLists, so both skip together.
find_package(EXPAT QUIET)
find_package(PNG QUIET)
if(VEK_BUILD_TOOLS AND EXPAT_FOUND AND PNG_FOUND)
  set(VEKDRAW_DEPENDENCIES_FOUND TRUE)
else()
  set(VEKDRAW_DEPENDENCIES_FOUND FALSE)
endif()
