Name,Qty
"Bolt, M4",12
