{ "DEFAULT", "-", "-", "", "-v 9,raw24(raw8),Hours -v 194,tempminmax:543210,T" },
{ "Z", "Z.*", "1\\.0", "w\n", "-v 5,raw24/raw32:210zr54,X,HDD -v 9,halfminutes -F samsung3" },
