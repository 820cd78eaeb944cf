# The layers of src/, lowest first. A layer links only the layers below it that it uses.

# Foundation: result codes, text, files, console, JSON, the clocks, settings, logging.
eq_layer(e DIRS e)
eq_layer(text DIRS text)
eq_layer(clocks DIRS clocks)
eq_layer(file DIRS file DEPS e)
eq_layer(console DIRS console DEPS clocks)
eq_layer(json DIRS json DEPS e text clocks)
eq_layer(setting DIRS setting DEPS e file text console)
eq_layer(logging DIRS logging DEPS e file text clocks console json setting)
eq_layer(workbook DIRS workbook DEPS e file text)
eq_layer(curl DIRS curl DEPS e)

# The database engine, then what the subsystems share over it: the statement store (named
# statements, their cache, error translation), the transaction guard and its after-commit tasks,
# the task pool, paging, value text, the post-commit seam.
eq_layer(db_driver DIRS db_driver DEPS e text clocks console setting logging)
eq_layer(db DIRS db DEPS db_driver json)
eq_layer(cron DIRS cron DEPS db)

# HTTP: server and router, the handlers' envelopes and body reading, the global middleware, the
# API description.
eq_layer(http DIRS http DEPS e file text clocks console logging)
eq_layer(app DIRS app DEPS http json db_driver db)
eq_layer(middleware DIRS middleware DEPS app setting)

# The API description, compiled in as a generated source of the build tree.
set(DOC_JSON ${PROJECT_SOURCE_DIR}/src/docs/doc.json)
set(DOC_EMBED ${PROJECT_SOURCE_DIR}/src/docs/embed_doc.cmake)
set(DOC_SOURCE ${PROJECT_BINARY_DIR}/generated/docs/doc_json.cpp)
add_custom_command(OUTPUT ${DOC_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${DOC_JSON} -DOUTPUT=${DOC_SOURCE} -P ${DOC_EMBED}
  DEPENDS ${DOC_JSON} ${DOC_EMBED}
  COMMENT "Embedding the API description"
  VERBATIM)
eq_layer(docs DIRS docs DEPS http SOURCES ${DOC_SOURCE})

# The subsystems. The data API's binding of named statements is used by the store and the reports.
eq_layer(data_api DIRS data_api DEPS app db workbook)
eq_layer(auth DIRS auth DEPS app db curl)
eq_layer(store DIRS store DEPS data_api)
eq_layer(reports DIRS reports DEPS data_api cron)
eq_layer(indicator DIRS indicator DEPS data_api workbook cron curl)
eq_layer(erp DIRS erp DEPS app db curl)
eq_layer(chat DIRS chat DEPS db cron curl)
eq_layer(positioning DIRS positioning DEPS app db)
eq_layer(discovery DIRS discovery DEPS e file logging)

# The route table over all subsystems, then the service that builds and runs everything.
eq_layer(routers DIRS routers DEPS middleware docs auth data_api store reports indicator erp positioning)
eq_layer(service DIRS service DEPS routers chat discovery)
