# What `cmake --graphviz` draws of this project: the program's libraries and their links, nothing else
# (scripts/layer_graph.sh writes it to docs/layers.dot).
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^nj_(scntools|printtools|toolio|fedwriter|testing|data|all)$;GTest.*;benchmark.*")
