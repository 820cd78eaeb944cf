# eq_layer(<name> DIRS <folders of src/> [DEPS <layers>] [SOURCES <extra sources>])
#
# A static library (an interface library when its folders hold no source) of the sources below
# the folders. Its include root is a folder of its own in the build tree with a link to each of
# its folders, so that its sources, and whoever links it, see "<folder>/<header>" of its folders
# and of the layers it links, and no other folder of src/.
set(EQ_LAYER_ROOT ${PROJECT_BINARY_DIR}/layers)
set(EQ_LAYERS "")

add_library(eq_external INTERFACE)
target_link_libraries(eq_external INTERFACE
  Threads::Threads Boost::headers Boost::url OpenSSL::SSL OpenSSL::Crypto nlohmann_json::nlohmann_json
  CURL::libcurl PkgConfig::MARIADB PkgConfig::PUGIXML
  PkgConfig::MINIZIP ZLIB::ZLIB PkgConfig::EXPAT PkgConfig::LIBJWT PkgConfig::VIPS date::date-tz)

function(eq_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "DIRS;DEPS;SOURCES")
  set(root ${EQ_LAYER_ROOT}/${name})
  set(sources ${L_SOURCES})
  foreach(dir ${L_DIRS})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${dir})
      message(FATAL_ERROR "layer ${name}: no folder src/${dir}")
    endif()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  list(TRANSFORM L_DEPS PREPEND eq_)
  if(sources)
    add_library(eq_${name} STATIC ${sources})
    target_include_directories(eq_${name} PUBLIC ${root})
    target_link_libraries(eq_${name} PUBLIC ${L_DEPS} eq_external)
  else()
    add_library(eq_${name} INTERFACE)
    target_include_directories(eq_${name} INTERFACE ${root})
    target_link_libraries(eq_${name} INTERFACE ${L_DEPS} eq_external)
  endif()
  set(EQ_LAYERS ${EQ_LAYERS} eq_${name} PARENT_SCOPE)
endfunction()
