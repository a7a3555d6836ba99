{ "broken", "(", "", "", "" }
{ "four", "a", "", "" }
/* never closed