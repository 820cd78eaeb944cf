#include "docs/docs.hpp"

namespace docs {

namespace {

// clang-format off
constexpr std::string_view kDoc = R"doc(
{
  "swagger": "2.0",
  "info": {
    "title": "Equipment service API",
    "description": "HTTP interface of the equipment and spare-parts management service: log-in and the named-statement data API.",
    "contact": {
      "name": "Equipment service maintainers"
    },
    "version": "1.0"
  },
  "basePath": "/",
  "paths": {
    "/auth": {
      "post": {
        "summary": "Signs in and returns an access token",
        "tags": [
          "auth"
        ],
        "consumes": [
          "application/x-www-form-urlencoded",
          "multipart/form-data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "formData",
            "name": "username",
            "type": "string",
            "required": true,
            "description": "login name"
          },
          {
            "in": "formData",
            "name": "password",
            "type": "string",
            "required": true,
            "description": "password"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/authdata/userinfo": {
      "get": {
        "summary": "The signed-in user's name, roles and menus",
        "tags": [
          "auth"
        ],
        "produces": [
          "application/json"
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/data/GetDataByNameForm": {
      "post": {
        "summary": "Runs a named read statement with form fields as parameters",
        "tags": [
          "data"
        ],
        "consumes": [
          "application/x-www-form-urlencoded",
          "multipart/form-data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "formData",
            "name": "name",
            "type": "string",
            "required": true,
            "description": "statement name"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/data/GetDataByNames": {
      "post": {
        "summary": "Runs several named read statements",
        "tags": [
          "data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "a list of statement names with their parameters",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/data/ImportExcel": {
      "post": {
        "summary": "Imports the rows of a workbook through a named statement",
        "tags": [
          "data"
        ],
        "consumes": [
          "multipart/form-data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "formData",
            "name": "file",
            "type": "file",
            "required": true,
            "description": "the workbook"
          },
          {
            "in": "formData",
            "name": "importParams",
            "type": "string",
            "required": true,
            "description": "statement name and column list"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/data/PostDataByName": {
      "post": {
        "summary": "Runs a named write statement",
        "tags": [
          "data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "statement name and parameters",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/data/PostDataByNameForm": {
      "post": {
        "summary": "Runs a named write statement with form fields as parameters",
        "tags": [
          "data"
        ],
        "consumes": [
          "application/x-www-form-urlencoded",
          "multipart/form-data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "formData",
            "name": "name",
            "type": "string",
            "required": true,
            "description": "statement name"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/data/getdata": {
      "post": {
        "summary": "Runs a named read statement",
        "tags": [
          "data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "statement name and parameters",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    },
    "/authdata/GetRoleMenus": {
      "get": {
        "summary": "The menus of a role",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "roleid",
            "type": "string",
            "required": true,
            "description": "the role's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/menus": {
      "get": {
        "summary": "Lists the menus",
        "tags": [
          "menus"
        ],
        "produces": [
          "application/json"
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "post": {
        "summary": "Adds a menu",
        "tags": [
          "menus"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the menu",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/menus/": {
      "get": {
        "summary": "Reads a menu",
        "tags": [
          "menus"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "put": {
        "summary": "Changes a menu",
        "tags": [
          "menus"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          },
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the menu",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "delete": {
        "summary": "Removes a menu",
        "tags": [
          "menus"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/roles": {
      "get": {
        "summary": "Lists the roles",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "post": {
        "summary": "Adds a role",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the role",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/roles/": {
      "get": {
        "summary": "Reads a role",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "put": {
        "summary": "Changes a role",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          },
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the role",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "delete": {
        "summary": "Removes a role",
        "tags": [
          "roles"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/users": {
      "get": {
        "summary": "Lists the users",
        "tags": [
          "users"
        ],
        "produces": [
          "application/json"
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "post": {
        "summary": "Adds a user",
        "tags": [
          "users"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the user",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/authdata/users/": {
      "get": {
        "summary": "Reads a user",
        "tags": [
          "users"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "put": {
        "summary": "Changes a user",
        "tags": [
          "users"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          },
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "the user",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      },
      "delete": {
        "summary": "Removes a user",
        "tags": [
          "users"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "query",
            "name": "id",
            "type": "string",
            "required": true,
            "description": "the record's id"
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        },
        "security": [
          {
            "ApiKeyAuth": []
          }
        ]
      }
    },
    "/data/PostDatasByName": {
      "post": {
        "summary": "Runs several named write statements",
        "tags": [
          "data"
        ],
        "produces": [
          "application/json"
        ],
        "parameters": [
          {
            "in": "body",
            "name": "body",
            "required": true,
            "description": "a list of statement names with their parameters",
            "schema": {
              "type": "object"
            }
          }
        ],
        "responses": {
          "200": {
            "description": "the result envelope",
            "schema": {
              "$ref": "#/definitions/Envelope"
            }
          }
        }
      }
    }
  },
  "securityDefinitions": {
    "ApiKeyAuth": {
      "type": "apiKey",
      "in": "header",
      "name": "Authorization"
    }
  },
  "definitions": {
    "Envelope": {
      "type": "object",
      "properties": {
        "code": {
          "type": "integer"
        },
        "message": {
          "type": "string"
        },
        "data": {
          "type": "object"
        }
      }
    }
  }
})doc";
// clang-format on

}  // namespace

// The leading line break of the literal is not part of the document.
std::string_view ReadDoc() { return kDoc.substr(1); }

}  // namespace docs
