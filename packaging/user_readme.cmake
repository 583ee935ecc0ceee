# Writes the part of README.md that a person who installed the programs needs: every "## "
# section except those for the developers (building, testing, packaging, the source layout).
#   cmake -DINPUT=README.md -DOUTPUT=.../README.md -P user_readme.cmake

cmake_minimum_required(VERSION 3.25)

set(developer_sections "Try it" "Build and test everything" "Packages" "Layout")

file(READ ${INPUT} text)
set(kept "")
set(keep TRUE)
while(TRUE)
  # The text up to the next section heading belongs to the section it is in.
  string(FIND "${text}" "\n## " next)
  if(next EQUAL -1)
    if(keep)
      string(APPEND kept "${text}")
    endif()
    break()
  endif()
  math(EXPR cut "${next} + 1")
  string(SUBSTRING "${text}" 0 ${cut} part)
  if(keep)
    string(APPEND kept "${part}")
  endif()
  string(SUBSTRING "${text}" ${cut} -1 text)
  string(REGEX MATCH "^## ([^\n]*)" heading "${text}")
  set(keep TRUE)
  if(CMAKE_MATCH_1 IN_LIST developer_sections)
    set(keep FALSE)
  endif()
endwhile()
file(WRITE ${OUTPUT} "${kept}")
