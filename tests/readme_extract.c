/* Turns the recipes of README.md into one program: every fenced block
 * opened by a line "```c" (or "```cpp" with the cpp argument) becomes the
 * body of its own function, with a #line directive so that the compiler
 * reports errors at the README's lines, and main calls them in order.  A
 * recipe is therefore a sequence of declarations and statements that
 * compiles and runs on its own after #include <libvek.h> (C99) or
 * <libvek.hpp> (C++20) and the standard headers below; an #include line in
 * a recipe repeats a header already read, which its guard makes empty.
 *
 *   readme_extract README.md out.c [cpp]
 *
 * Fails when the README holds no recipe or ends inside one. */
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  char line[4096];
  FILE *in, *out;
  int line_no = 0, n_recipes = 0, in_recipe = 0, i, cpp;
  const char *fence;
  if (argc != 3 && !(argc == 4 && strcmp(argv[3], "cpp") == 0)) {
    fprintf(stderr, "usage: readme_extract README.md out.c [cpp]\n");
    return 2;
  }
  in = fopen(argv[1], "r");
  out = fopen(argv[2], "w");
  if (!in || !out) {
    fprintf(stderr, "readme_extract: cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  cpp = argc == 4;
  fence = cpp ? "```cpp" : "```c";
  fputs("/* Generated from README.md by readme_extract: do not edit. */\n", out);
  fputs(cpp ? "#include <libvek.hpp>\n" : "#include <libvek.h>\n", out);
  fputs("#include <math.h>\n#include <stdint.h>\n#include <stdio.h>\n"
        "#include <stdlib.h>\n#include <string.h>\n\n",
        out);
  while (fgets(line, sizeof line, in)) {
    size_t n = strlen(line);
    line_no++;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (!in_recipe && strcmp(line, fence) == 0) {
      fprintf(out, "static void recipe_%d(void) {\n#line %d \"%s\"\n", ++n_recipes, line_no + 1, argv[1]);
      in_recipe = 1;
    } else if (in_recipe && strncmp(line, "```", 3) == 0) {
      fputs("}\n\n", out);
      in_recipe = 0;
    } else if (in_recipe) {
      fprintf(out, "%s\n", line);
    }
  }
  fclose(in);
  if (in_recipe || n_recipes == 0) {
    fprintf(stderr, "readme_extract: %s\n", in_recipe ? "unterminated recipe" : "no recipe found");
    fclose(out);
    return 1;
  }
  fputs("int main(void) {\n", out);
  for (i = 1; i <= n_recipes; i++) fprintf(out, "  recipe_%d();\n", i);
  fprintf(out, "  printf(\"%d README recipes ran\\n\");\n  return 0;\n}\n", n_recipes);
  return fclose(out) == 0 ? 0 : 1;
}
