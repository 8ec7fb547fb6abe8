Item,Jan,Feb,Mar
"Rent, office",1200,1200,1250
Phones,85.5,92.25,-3
Travel,,410,1.5E+3
