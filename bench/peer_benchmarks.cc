// The peers on the same documents: yajl's tree builder, a yajl parse whose callbacks do
// nothing (the cost of tokenising alone), yajl_gen writing a yajl tree back beautified, and
// jansson's loads and dumps.
#include <benchmark/benchmark.h>
#include <jansson.h>
#include <yajl/yajl_gen.h>
#include <yajl/yajl_parse.h>
#include <yajl/yajl_tree.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "documents.hh"

namespace tintora_bench {
namespace {

void BM_YajlTreeParse(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  measure(state, [&] {
    char error[256];
    yajl_val root = yajl_tree_parse(text.c_str(), error, sizeof error);
    benchmark::DoNotOptimize(root);
    if (!root) state.SkipWithError(error);
    yajl_tree_free(root);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_YajlTreeParse)->Apply(at_every_size);

int ignore_value(void *) {
  return 1;
}
int ignore_boolean(void *, int) {
  return 1;
}
int ignore_number(void *, const char *, size_t) {
  return 1;
}
int ignore_string(void *, const unsigned char *, size_t) {
  return 1;
}

const yajl_callbacks kIgnoreAll = {ignore_value,  ignore_boolean, nullptr,      nullptr,
                                   ignore_number, ignore_string,  ignore_value, ignore_string,
                                   ignore_value,  ignore_value,   ignore_value};

// The floor: yajl tokenising the text with the options our parser sets, building nothing.
void BM_YajlParseFloor(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  measure(state, [&] {
    yajl_handle handle = yajl_alloc(&kIgnoreAll, nullptr, nullptr);
    yajl_config(handle, yajl_allow_comments, 1);
    yajl_parse(handle, bytes, text.size());
    if (yajl_complete_parse(handle) != yajl_status_ok) state.SkipWithError("yajl refused");
    yajl_free(handle);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_YajlParseFloor)->Apply(at_every_size);

struct YajlTree {
  yajl_val root;
  explicit YajlTree(const std::string &text) : root(yajl_tree_parse(text.c_str(), nullptr, 0)) {}
  ~YajlTree() { yajl_tree_free(root); }
  YajlTree(const YajlTree &) = delete;
  YajlTree &operator=(const YajlTree &) = delete;
};

void generate(yajl_gen gen, yajl_val value) {
  switch (value->type) {
    case yajl_t_string:
      yajl_gen_string(gen, reinterpret_cast<const unsigned char *>(value->u.string),
                      std::strlen(value->u.string));
      break;
    case yajl_t_number:
      yajl_gen_number(gen, value->u.number.r, std::strlen(value->u.number.r));
      break;
    case yajl_t_object:
      yajl_gen_map_open(gen);
      for (size_t i = 0; i < value->u.object.len; ++i) {
        const char *key = value->u.object.keys[i];
        yajl_gen_string(gen, reinterpret_cast<const unsigned char *>(key), std::strlen(key));
        generate(gen, value->u.object.values[i]);
      }
      yajl_gen_map_close(gen);
      break;
    case yajl_t_array:
      yajl_gen_array_open(gen);
      for (size_t i = 0; i < value->u.array.len; ++i) generate(gen, value->u.array.values[i]);
      yajl_gen_array_close(gen);
      break;
    case yajl_t_true:
      yajl_gen_bool(gen, 1);
      break;
    case yajl_t_false:
      yajl_gen_bool(gen, 0);
      break;
    default:
      yajl_gen_null(gen);
      break;
  }
}

// A yajl tree written back beautified with two blanks of indentation, as ours indents.
void BM_YajlGenBeautified(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  const YajlTree tree(text);
  size_t written = 0;
  measure(state, [&] {
    yajl_gen gen = yajl_gen_alloc(nullptr);
    yajl_gen_config(gen, yajl_gen_beautify, 1);
    yajl_gen_config(gen, yajl_gen_indent_string, "  ");
    generate(gen, tree.root);
    const unsigned char *buffer = nullptr;
    size_t length = 0;
    yajl_gen_get_buf(gen, &buffer, &length);
    benchmark::DoNotOptimize(buffer);
    written = length;
    yajl_gen_free(gen);
  });
  count_work(state, written);
}
BENCHMARK(BM_YajlGenBeautified)->Apply(at_every_size);

void BM_JanssonLoads(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  measure(state, [&] {
    json_error_t error;
    json_t *root = json_loads(text.c_str(), 0, &error);
    benchmark::DoNotOptimize(root);
    if (!root) state.SkipWithError(error.text);
    json_decref(root);
  });
  count_work(state, text.size());
}
BENCHMARK(BM_JanssonLoads)->Apply(at_every_size);

void BM_JanssonDumps(benchmark::State &state) {
  const std::string &text = database_text(static_cast<int>(state.range(0)));
  if (!prepare(state, text)) return;
  json_t *root = json_loads(text.c_str(), 0, nullptr);
  size_t written = 0;
  measure(state, [&] {
    char *json = json_dumps(root, JSON_INDENT(2));
    benchmark::DoNotOptimize(json);
    written = json ? std::strlen(json) : 0;
    std::free(json);
  });
  json_decref(root);
  count_work(state, written);
}
BENCHMARK(BM_JanssonDumps)->Apply(at_every_size);

}  // namespace
}  // namespace tintora_bench
