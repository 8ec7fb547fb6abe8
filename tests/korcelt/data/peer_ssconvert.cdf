Item,Amount,Note
"Smith, John",12.5,"He said ""hi"""
,,-3
Widget,1000,
"Tab	in",0.25,"a,b,c"
